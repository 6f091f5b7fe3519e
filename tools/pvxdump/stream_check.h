// Checking the records of a parsed stream against the code catalogue.
#pragma once

#include "stream_parser.h"

namespace pvxdump {

// Names each record and its parameters and adds a problem for every code that the catalogue
// does not know and every record whose parameters its row does not allow; then puts all
// problems in offset order.
void CheckRecords(Parsed& parsed);

}  // namespace pvxdump
