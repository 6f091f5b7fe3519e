/*
 * Passes the question on to the Tarnly writer's own dispatch.
 */
#include "filter_roles.h"
#include "writer/dispatch.h"

namespace catalogue_page {

bool TarnlyWriterHandles(int code) {
    return pvx::tarnly::writer::HandlesCode(code);
}

}  // namespace catalogue_page
