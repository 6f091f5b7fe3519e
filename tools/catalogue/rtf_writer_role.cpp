/*
 * Answers from the RTF writer's dispatch: a found row means handled.
 */
#include "filter_roles.h"
#include "writer/dispatch.h"

namespace catalogue_page {

bool RtfWriterHandles(int code) {
    return pvx::FindDispatchRow(code) != nullptr;
}

}  // namespace catalogue_page
