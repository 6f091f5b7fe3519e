// The filter library named on the command line, and the exports the program calls.
#pragma once

#include <string>

#include "platform/modules.h"
#include "pvx/abi.h"

namespace zaviv {

class FilterExports {
  public:
    explicit FilterExports(const std::string& path);
    ~FilterExports();
    FilterExports(const FilterExports&) = delete;
    FilterExports& operator=(const FilterExports&) = delete;

    bool loaded() const { return module_ != nullptr; }

    decltype(&PLXfrom) plx_from = nullptr;
    decltype(&PLXto) plx_to = nullptr;
    decltype(&StartPLXConverter) start = nullptr;
    decltype(&GetPLXTempBlock) get_block = nullptr;
    decltype(&PutPLXTempBlock) put_block = nullptr;
    decltype(&StopPLXConverter) stop = nullptr;

  private:
    plat::ModuleHandle module_ = nullptr;
};

}  // namespace zaviv
