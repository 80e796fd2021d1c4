// The printer list over CUPS, the printable area of a queue and the job hand-over.
//
//   Rule 1: libcups is loaded at the first question about a printer, not when the program
//           starts: it brings some thirty libraries (TLS, Kerberos, D-Bus, ...) that every
//           start of the program and its tools would otherwise map and relocate, though most
//           runs never print.
//   Rule 2: a libcups that cannot be loaded is a scheduler that cannot be reached (printers.h
//           rule 1): the PDF printer alone, and a job refused with the loader's words.
#include "runtime/print/printers.h"

#include <cups/cups.h>

#include <memory>

#include "runtime/core/codepage.h"
#include "runtime/core/late_library.h"

namespace rt::print {
namespace {

// The functions of libcups this file calls, looked up once (rule 1); null where the library
// or one of them is missing.
struct Cups : core::LibraryTable {
  decltype(&::cupsGetDests2) get_dests = nullptr;
  decltype(&::cupsFreeDests) free_dests = nullptr;
  decltype(&::cupsGetNamedDest) get_named_dest = nullptr;
  decltype(&::cupsGetOption) get_option = nullptr;
  decltype(&::cupsCopyDestInfo) copy_dest_info = nullptr;
  decltype(&::cupsFreeDestInfo) free_dest_info = nullptr;
  decltype(&::cupsGetDestMediaDefault) get_dest_media_default = nullptr;
  decltype(&::cupsAddOption) add_option = nullptr;
  decltype(&::cupsFreeOptions) free_options = nullptr;
  decltype(&::cupsPrintFile2) print_file = nullptr;
  decltype(&::cupsLastErrorString) last_error = nullptr;

  void bind(core::SymbolFinder& find) {
    find("cupsGetDests2", get_dests);
    find("cupsFreeDests", free_dests);
    find("cupsGetNamedDest", get_named_dest);
    find("cupsGetOption", get_option);
    find("cupsCopyDestInfo", copy_dest_info);
    find("cupsFreeDestInfo", free_dest_info);
    find("cupsGetDestMediaDefault", get_dest_media_default);
    find("cupsAddOption", add_option);
    find("cupsFreeOptions", free_options);
    find("cupsPrintFile2", print_file);
    find("cupsLastErrorString", last_error);
  }
};

core::LateLibrary<Cups> cups_library({{"libcups.so.2"},
                                      "a CUPS nyomtatási könyvtár nem tölthető be: ",
                                      "a CUPS könyvtárból hiányzik: "});

const Cups& cups() { return cups_library.get(); }

PrinterInfo pdf_printer() { return {std::string(kPdfPrinterName), std::string(kPdfDriverName), true}; }

std::string dest_name(const cups_dest_t& dest) {
  std::string name = dest.name;
  if (dest.instance != nullptr) name += std::string("/") + dest.instance;
  return name;
}

PrinterInfo info_of(const cups_dest_t& dest) {
  const char* model = cups().get_option("printer-make-and-model", dest.num_options, dest.options);
  return {dest_name(dest), model != nullptr ? model : "", false};
}

// The destinations of the scheduler, freed on every path out; none without libcups.
class Dests {
 public:
  Dests() {
    if (cups()) count_ = cups().get_dests(CUPS_HTTP_DEFAULT, &dests_);
  }
  ~Dests() {
    if (dests_ != nullptr) cups().free_dests(count_, dests_);
  }
  Dests(const Dests&) = delete;
  Dests& operator=(const Dests&) = delete;
  const cups_dest_t* begin() const { return dests_; }
  const cups_dest_t* end() const { return dests_ + count_; }

 private:
  cups_dest_t* dests_ = nullptr;
  int count_ = 0;
};

using DestPtr = std::unique_ptr<cups_dest_t, void (*)(cups_dest_t*)>;

DestPtr named_dest(const std::string& name) {
  std::string queue = name;
  std::string instance;
  if (auto slash = name.find('/'); slash != std::string::npos) {
    queue = name.substr(0, slash);
    instance = name.substr(slash + 1);
  }
  cups_dest_t* dest = nullptr;
  if (cups()) dest = cups().get_named_dest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
  return DestPtr(dest, [](cups_dest_t* d) {
    if (d != nullptr) cups().free_dests(1, d);
  });
}

int hundredths_mm_to_pixels(int v) { return mm_to_pixels(v / 100.0); }

}  // namespace

std::vector<PrinterInfo> printers() {
  std::vector<PrinterInfo> list{pdf_printer()};
  for (const cups_dest_t& dest : Dests()) list.push_back(info_of(dest));
  return list;
}

std::string default_printer() {
  if (!cups()) return std::string(kPdfPrinterName);
  cups_dest_t* dest = cups().get_named_dest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (dest == nullptr) return std::string(kPdfPrinterName);
  std::string name = dest_name(*dest);
  cups().free_dests(1, dest);
  return name;
}

std::optional<PrinterInfo> find_printer(std::string_view name) {
  if (same_name(name, kPdfPrinterName)) return pdf_printer();
  // The list names queues as the scheduler spells them; a name typed in another case still
  // finds its queue.
  for (const cups_dest_t& dest : Dests())
    if (same_name(dest_name(dest), name)) return info_of(dest);
  return std::nullopt;
}

PrintableOffsets printable_offsets(const PrinterInfo& printer) {
  if (printer.is_pdf) return {};
  DestPtr dest = named_dest(printer.name);
  if (!dest) return {};
  cups_dinfo_t* info = cups().copy_dest_info(CUPS_HTTP_DEFAULT, dest.get());
  if (info == nullptr) return {};
  cups_size_t size{};
  PrintableOffsets offsets;
  if (cups().get_dest_media_default(CUPS_HTTP_DEFAULT, dest.get(), info, 0, &size) != 0)
    offsets = {hundredths_mm_to_pixels(size.left), hundredths_mm_to_pixels(size.top)};
  cups().free_dest_info(info);
  return offsets;
}

JobOutcome submit_job(const PrinterInfo& printer, const std::filesystem::path& pdf, const std::string& title_utf8,
                      const PageSetup& setup) {
  const Cups& api = cups();
  if (!api) return {false, 0, api.failure};
  DestPtr dest = named_dest(printer.name);
  if (!dest) return {false, 0, api.last_error()};
  int num_options = 0;
  cups_option_t* options = nullptr;
  for (const auto& [name, value] : job_options(setup))
    num_options = api.add_option(name.c_str(), value.c_str(), num_options, &options);
  num_options = api.add_option("document-format", "application/pdf", num_options, &options);
  const int job = api.print_file(CUPS_HTTP_DEFAULT, dest->name, pdf.c_str(), title_utf8.c_str(), num_options, options);
  api.free_options(num_options, options);
  if (job == 0) return {false, 0, api.last_error()};
  return {true, job, {}};
}

namespace detail {

void use_cups_library(const std::string& soname) { cups_library.use({soname}); }

}  // namespace detail

}  // namespace rt::print
