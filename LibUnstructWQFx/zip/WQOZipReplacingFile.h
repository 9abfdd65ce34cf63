#pragma once

// Internal to the archive classes: the sources of file sessions.

#include <string>

#include <zip.h>

#include "WQOZipFileSource.h"
#include "WQOZipSessionLock.h"
#include "WQOZipSystemCalls.h"

// The archive source of a writable session on a file. It reads the file as it was at the open
// and writes the new archive into a new file in the same folder, which takes the file's name by
// rename only when the archive library commits, after its data reached the disk; the folder is
// synced after the rename (WQOZipDurableReplace.h). Until then the file keeps its old contents,
// or stays absent.
// bReadExisting false: a new archive that does not read the file (which may exist). Creates the
// new file at once, so a folder that cannot be written fails here. Null with the error set.
// Symbolic links in sPath's last component are followed, so a commit replaces the file a link
// names and keeps the link; only a regular file, or a name not there yet, is replaced.
// One writer at a time (WQOZipSessionLock.h): the source holds the lock on the file it replaces
// until it is freed, and fails with ZIP_ER_INUSE while another session holds it, in this process
// or another. A session that found no file never replaces one that appeared meanwhile: its
// commit fails instead. A process forked during the session reads it through the descriptors it
// inherited, and every change it tries is refused; it never holds the lock once the session ends.
zip_source_t* WQZipCreateReplacingSource(const std::string& sPath, bool bReadExisting, WQZipSessionNotes* pNotes,
                                         zip_error_t* pError);

// What a writer's begin does with the new files dead writers of sPath left beside it, for a writer
// that stops before its begin (one that finds no file to append to): removed under the file's
// lock, or without one where there is no file; those of a live writer, or that this process may
// not open for writing, are left.
void WQZipSweepLeftovers(const std::string& sPath);

// A read-only source over the file sPath names, opened once: a commit that replaces the file
// meanwhile does not change what this source reads. Null with the error set.
zip_source_t* WQZipCreateReadingSource(const std::string& sPath, WQZipSessionNotes* pNotes, zip_error_t* pError);
