// The writer of the INI file library: sets, replaces or deletes one key, or deletes a section.
// The file is never edited in place: it is copied line by line into a temporary file beside it
// (its name with the last character replaced by '~'), changing only the lines concerned, and the
// temporary file then takes the file's place in one step. Lines put together here end with a line
// feed alone; copied lines keep their bytes. Two rewrites of one file must not run at once, and
// the file must not change while it is rewritten: the caller excludes both. Nothing here
// allocates memory, writes a message or throws.
#pragma once

// Sets key in section (NULL or empty: the lines before the first header) to value, which is
// enclosed in double quotes when it would not read back as it is otherwise. A NULL value deletes
// the key's first line in the section; a NULL key deletes the section, header and all. A value
// equal to the one the file holds leaves the file untouched; a missing file is created for a set
// value. 1 when the file holds the wanted content afterwards or there was nothing to do; 0 when
// it could not be written whole, which leaves the file as it was. fileName must not be NULL.
int iniWriteString(const char* section, const char* key, const char* value, const char* fileName);

// iniWriteString with the value as decimal text, or as "%f" formats it.
int iniWriteLong(const char* section, const char* key, long value, const char* fileName);
int iniWriteFloat(const char* section, const char* key, float value, const char* fileName);
