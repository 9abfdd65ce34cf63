#pragma once

// Shared by the fuzz targets: the component started once, a whole-file reader that touches
// everything a client can read, and a small valid file to start from.

#include <string>

#include "FuzzSupport.h"

namespace fuzz {

// Starts the core and the result-file component once; quiets the log.
void startOnce();

// The password of the encrypted seed; a file that does not open without a password is opened
// again with it, so that mutations of encrypted entries reach their reader.
const char* const SEED_PASSWORD = "fuzz seed";

// Opens the file and reads every database, block kind and index, the getters of each block,
// every case and every user text file. Refusals (false, empty results, failed assertions) are
// expected; crashes, leaks, undefined behaviour and any other exception are faults (it aborts).
void readWholeFile(const std::string& path);

// Writes a small file holding every block kind, a case with a snapshot and a user text file;
// encrypted when a password is given.
void writeSeedFile(const std::string& path, bool binary, const std::string& password = std::string());

}  // namespace fuzz
