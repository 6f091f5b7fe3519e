// vlxpc.so is the driver library as a whole (see CMakeLists.txt): its exports are those of
// include/vlxpc.h, defined in exports.cpp.
