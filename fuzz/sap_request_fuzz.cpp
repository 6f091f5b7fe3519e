// Any 90-byte request blocks, one after the other, each read and served with its own request
// word and then with each of the words 1 (advertise), 2 (withdraw) and 5 (debug); the table is
// checked after every request and broadcast after every block, its datagrams checked as they
// would go on the wire.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "requests.h"
#include "sap_checks.h"
#include "scratch_dir.h"
#include "service_threads.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A debug request starts the log in the temporary directory: a scratch one of ours.
    ::setenv("TMPDIR", fuzzscratch::Dir("vorlin-sapreq-fuzz").c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sapd::SapDaemon d;
    sapd::GrowTable(d);
    sapfuzz::CheckingSink sink;
    for (size_t at = 0; at < size; at += sapd::kBlockSize) {
        uint8_t block[sapd::kBlockSize] = {};
        std::memcpy(block, data + at, std::min(sapd::kBlockSize, size - at));
        const uint16_t own = sapd::GetLe16(block + sapd::kRequestOffset);
        for (uint16_t word : {own, uint16_t{sapd::kAdvertise}, uint16_t{sapd::kWithdraw},
                              uint16_t{sapd::kSetDebug}}) {
            sapd::PutLe16(block + sapd::kRequestOffset, word);
            sapd::ClientRequest request;
            sapfuzz::Check(sapd::TakeRequest(d, block, &request) == sapd::kOk, "a request read");
            const uint32_t result = sapd::ServeRequest(d, request);
            sapfuzz::Check(result == sapd::kOk || result == sapd::kServiceNotFound,
                           "a request's result");
            sapfuzz::CheckTable(d);
            // The daemon stops exactly when nothing is advertised any more.
            sapfuzz::Check(d.stopping == (d.table.active_count == 0), "the stop follows the count");
            d.stopping = false;
        }
        sapfuzz::Check(sapd::Broadcast(d, sink) == sapd::kOk, "a broadcast");
        sapfuzz::CheckTable(d);
    }
    return 0;
}
