/*
 * Ends a run by calling the filter's optional hook before all queues are freed; recorded temporary
 * files go in a separate call, each checked for first.
 */
#include "platform/files.h"
#include "pvx/files.h"
#include "pvx/filter.h"
#include "pvx/options.h"
#include "pvx/queue.h"
#include "pvx/stream.h"

namespace pvx {

int EndRunCleanup() {
    if (auto hook = ThisFilter().cleanup_hook; hook != nullptr) hook();
    QueueFreeAll();
    Options().bti_name.reset();
    return 0;
}

int DeleteRecordedTemps() {
    for (const std::string& name : Options().temp_files) {
        if (FileMissing(name.c_str()) == 0) FileDelete(name.c_str());
    }
    return 0;
}

}  // namespace pvx
