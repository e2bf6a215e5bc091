// The scratch folders of a process, removed when it ends, so that a test run leaves none in the
// temporary folder. Under wine, folders there whose names begin alike get 8.3 short names of four
// letters, '~' and a 3-character hash, which need not be unique: the more old folders there are,
// the likelier a new folder's short name leads to an older one.
#include "support/ScratchFolders.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "support/TestFiles.h"
#include "support/Waiting.h"

namespace {

// How long the removal tries again: a second process that was just ended may still hold a file
// in a folder open for a moment.
const int REMOVAL_WAIT_MS = 3000;

// Removes what it can of paths; true when none is left.
bool removeEach(std::vector<std::string>* paths)
{
    paths->erase(std::remove_if(paths->begin(), paths->end(), removeDirectoryTree), paths->end());
    return paths->empty();
}

// True when the environment asks that the scratch folders be kept, so that the paths that a
// failed test printed still lead to its files.
bool keepRequested()
{
    const char* keep = getenv("VARKO_KEEP_SCRATCH");
    return keep && strcmp(keep, "1") == 0;
}

// The folders that this process made, removed when the list goes away at the process's end.
struct MadeFolders {
    ~MadeFolders()
    {
        std::lock_guard<std::mutex> hold(lock);
        if (keepRequested()) {
            return;
        }
        if (!waitForCondition([this] { return removeEach(&paths); }, REMOVAL_WAIT_MS)) {
            for (const std::string& path : paths) {
                fprintf(stderr, "Scratch folder %s could not be removed\n", path.c_str());
            }
        }
    }

    std::mutex lock;
    std::vector<std::string> paths;
};

}  // namespace

void removeAtProcessEnd(const std::string& folder)
{
    static MadeFolders folders;
    std::lock_guard<std::mutex> hold(folders.lock);
    folders.paths.push_back(folder);
}
