// A profile kept in a file: sections by MAPIUID, each a list of values.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "objects.h"

namespace mapistub {

class ProfileFile : public std::enable_shared_from_this<ProfileFile> {
  public:
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}
    // Reads the file (a missing one is empty).
    HRESULT Load();
    // A section object over a copy of the stored values; its SaveChanges stores them back and
    // writes the file.
    HRESULT OpenSection(const MAPIUID& uid, IProfSect** section);
    HRESULT Store(const std::string& key, const std::vector<SPropValue>& values);

  private:
    HRESULT Save();
    std::mutex mutex_;
    std::string path_;
    // Values as text lines "TAG value" per section key (the UID in hexadecimal).
    std::map<std::string, std::vector<std::string>> sections_;
};

HRESULT OpenProfile(const char* path, std::shared_ptr<ProfileFile>* file);

}  // namespace mapistub
