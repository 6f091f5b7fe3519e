// The block of a context's user dictionaries: dictionary 0, dictionary 1 (or null) and a third
// that stays null.
#pragma once

#include "userdict/user_dict.h"

namespace spell {

struct UserDictionaries {
    user::UserDictState* dicts[3] = {nullptr, nullptr, nullptr};
};

}  // namespace spell
