/*
 * Reads column edges in two passes over one run of parameters, so each value must be consumed even
 * when its column is dropped.
 */
#include "writer/column_edges.h"

#include "writer/lookahead.h"
#include "writer/record_text.h"

namespace pvx {

void ReadColumnEdges(int n, RtfColumnEdges* edges, int capacity) {
    ParamReader p;
    for (int i = 0; i < n; ++i) {
        const int left = p.Dec();
        const int right = p.Dec();
        p.Dec();
        if (i < capacity) {
            // Widened to 64 bits so the product cannot overflow before the clamp; column 10
            // becomes 1440 twips.
            edges[i].left = ClampTwips(int64_t{left} * 144);
            edges[i].right = ClampTwips(int64_t{right} * 144);
        }
    }
    bool twips = false;
    for (int i = 0; i < n; ++i) {
        const int left = p.Dec();
        const int right = p.Dec();
        p.Dec();
        // The first pair alone decides whether twips count; a later incomplete pair keeps its
        // character-based edges.
        if (i == 0) twips = left != -1 && right != -1;
        if (twips && i < capacity && left != -1 && right != -1) {
            edges[i].left = left;
            edges[i].right = right;
        }
    }
}

}  // namespace pvx
