#pragma once

// Shared by the fuzz targets: the component started once, a whole-file reader that touches
// everything a client can read, and a small valid file to start from.

#include <string>

#include "FuzzSupport.h"

namespace fuzz {

// Starts the core and the result-file component once; quiets the log.
void startOnce();

// Opens the file and reads every database, block kind and index, the getters of each block,
// every case and every user text file. Refusals (false, empty results, failed assertions) are
// expected; crashes, leaks, undefined behaviour and any other exception are faults (it aborts).
void readWholeFile(const std::string& path);

// Writes a small file holding every block kind, a case with a snapshot and a user text file.
void writeSeedFile(const std::string& path, bool binary);

}  // namespace fuzz
