/*
 * Ties the catalogue's from and to bits to filter names in two constant tables, handed out as
 * spans that stay valid for the whole run.
 */
#include "filter_roles.h"

#include "pvx/catalogue.h"

namespace catalogue_page {

namespace {

// Row order is the order of names in a page cell.
constexpr ReaderRole kReaders[] = {
    {"PVX49F", pvx::kFromWord6},  {"PVX19F", pvx::kFromRtf},   {"PVX48F", pvx::kFromWordPerfect},
    {"PVX33F", pvx::kFromTarnly}, {"PVX21F", pvx::kFromExcel}, {"runtime", pvx::kFromShared},
};

constexpr WriterRole kWriters[] = {
    {"PVX19T", pvx::kToRtf, RtfWriterHandles},
    {"PVX49T", pvx::kToWord6, Word6WriterHandles},
    {"PVX48T", pvx::kToWordPerfect, nullptr},
    {"PVX33T", pvx::kToTarnly, TarnlyWriterHandles},
};

}  // namespace

std::span<const ReaderRole> Readers() {
    return kReaders;
}
std::span<const WriterRole> Writers() {
    return kWriters;
}

}  // namespace catalogue_page
