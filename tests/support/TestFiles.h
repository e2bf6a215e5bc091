// Files and folders of the wine prefix that the tests set up and remove: the INI file and the log
// library in the fixed directory C:\Varko\VarkoAPI\, and scratch folders of a test's own.
#pragma once

#include <string>

extern const char* const FIXED_DIRECTORY;  // C:\Varko\VarkoAPI\ with its backslash
extern const char FOLDER_SEPARATOR;        // what separates the folders of a path

// Writes text to path, creating the folders on the way; false on failure.
bool writeTextFile(const std::string& path, const std::string& text);
// Appends text to the end of the file at path, as a writer that goes round Log.dll does, creating
// the file and its folders when missing; false on failure.
bool appendTextFile(const std::string& path, const std::string& text);
// The whole file, empty when it cannot be read.
std::string readTextFile(const std::string& path);
bool fileExists(const std::string& path);
void removeFile(const std::string& path);
// Creates the folder and its parents; path may end with a backslash.
bool makeDirectories(const std::string& path);
// A new empty folder under the system's temporary folder, ending with a separator; the process
// removes it with all it holds when it ends.
std::string makeScratchDirectory(const std::string& label);
// Removes the folder, which ends with a separator, and all it holds; a link in it goes, never what
// it leads to. True when the folder is gone.
bool removeDirectoryTree(const std::string& folder);
// Copies a file; false on failure.
bool copyFile(const std::string& from, const std::string& to);
// The time of the file's last change, in the system's 100 ns units; -1 when there is no file.
long long fileChangeTime(const std::string& path);
// Sets the time of the file's last change to one far in the past, so that any later change shows.
bool ageFile(const std::string& path);
// Directory of the running test program, with its trailing backslash.
std::string programDirectory();
// The build folder's root, one level above the test programs, where VarkoTrelmo.dll and the
// stand-in Log.dll land; with its trailing backslash.
std::string buildDirectory();
