#pragma once

// Internal to the archive classes.

#include <string>

#include <zip.h>

// The archive source of a writable session on a file. It reads the file as it was at the open
// and writes the new archive into an unnamed file in the same folder, which takes the file's
// name by rename only when the archive library commits. Until then the file keeps its old
// contents, or stays absent; a process that dies leaves nothing behind, since the new file has
// no name. Where the file system has no unnamed files, the new file is named after the target
// with WQZIP_PARTIAL_MARKER and locked while it is written; the next open of that folder
// removes such files that nobody holds.
extern const char* const WQZIP_PARTIAL_MARKER;

// The end-of-central-directory record of an archive without entries.
extern const unsigned char WQZIP_EMPTY_ARCHIVE[22];

// bReadExisting false: a new archive that does not read the file (which may exist). Creates the
// new file at once, so a folder that cannot be written fails here. Null with the error set.
// One writer at a time: the source holds an advisory lock (flock) on the file it replaces until
// it is freed, and fails with ZIP_ER_INUSE while another session holds it, in this process or
// another; where the file system has no such locks the session goes on without one. A session
// that found no file does not replace one that appeared meanwhile: its commit fails instead.
// sPath is the file itself, not a symbolic link to it (WQZipResolveLinks).
zip_source_t* WQZipCreateReplacingSource(const std::string& sPath, bool bReadExisting, zip_error_t* pError);

// The file a path names once symbolic links in its last component are followed, so that a
// commit replaces the file and keeps the link; the path itself when it is no link. A link to a
// file that does not exist yet names that file.
std::string WQZipResolveLinks(const std::string& sPath);

// Removes the unfinished new files of dead writers from the folder of sPath. Never throws.
void WQZipRemoveStalePartials(const std::string& sPath);
