// PVX48T's document routine: the intermediate stream to WordPerfect 6.0 or 6.1.
#pragma once

namespace pvx::wp6::writer {

// argv[1] is the document, argv[2] on the options. Ends the run; never returns.
[[noreturn]] int WriteWp6Document(int argc, char** argv);

}  // namespace pvx::wp6::writer
