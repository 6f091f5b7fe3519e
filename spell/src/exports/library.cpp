// vlspell.so: the engine library linked whole; its exports are in exports.cpp.
