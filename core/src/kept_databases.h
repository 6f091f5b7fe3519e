// Databases that the core itself writes on many calls of one kind (the outgoing mail box),
// kept open for the process between those calls.
#pragma once

#include <memory>
#include <string>

#include "sqlite_db.h"
#include "vlcore/types.h"

namespace vlcore {

// The kept connection to the database of a checked name, opened on first use and opened
// again when the file was replaced or removed since. Its commits are synced to disk.
CoreStatus KeptDatabase(const std::string& name, std::shared_ptr<Database>* out);
// Closes every kept connection (the last CoreTerm).
void DropKeptDatabases();

}  // namespace vlcore
