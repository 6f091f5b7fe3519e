/*
 * Passes the question on to the WordPerfect writer's own dispatch.
 */
#include "filter_roles.h"
#include "writer/dispatch.h"

namespace catalogue_page {

bool WordPerfectWriterHandles(int code) {
    return pvx::wp6::writer::HandlesCode(code);
}

}  // namespace catalogue_page
