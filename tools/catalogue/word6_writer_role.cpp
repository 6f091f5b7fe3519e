/*
 * Passes the question on to the Word 6 writer's dispatch.
 */
#include "filter_roles.h"
#include "writer/dispatch.h"

namespace catalogue_page {

bool Word6WriterHandles(int code) {
    return word6::writer::HandlesCode(code);
}

}  // namespace catalogue_page
