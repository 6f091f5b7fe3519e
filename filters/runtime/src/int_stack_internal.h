/*
 * Declares the reset that empties the integer stack.
 */
#pragma once

namespace pvx::detail {
void IntStackReset();
}
