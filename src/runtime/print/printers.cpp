// The printer list over CUPS, the printable area of a queue and the job hand-over.
#include "runtime/print/printers.h"

#include <cups/cups.h>

#include <memory>

#include "runtime/core/codepage.h"

namespace rt::print {
namespace {

PrinterInfo pdf_printer() { return {std::string(kPdfPrinterName), std::string(kPdfDriverName), true}; }

std::string dest_name(const cups_dest_t& dest) {
  std::string name = dest.name;
  if (dest.instance != nullptr) name += std::string("/") + dest.instance;
  return name;
}

PrinterInfo info_of(const cups_dest_t& dest) {
  const char* model = cupsGetOption("printer-make-and-model", dest.num_options, dest.options);
  return {dest_name(dest), model != nullptr ? model : "", false};
}

bool same_name(std::string_view a, std::string_view b) { return core::upper(a) == core::upper(b); }

// The destinations of the scheduler, freed on every path out.
class Dests {
 public:
  Dests() : count_(cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_)) {}
  ~Dests() { cupsFreeDests(count_, dests_); }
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
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str());
  return DestPtr(dest, [](cups_dest_t* d) { cupsFreeDests(1, d); });
}

int hundredths_mm_to_pixels(int v) { return mm_to_pixels(v / 100.0); }

}  // namespace

std::vector<PrinterInfo> printers() {
  std::vector<PrinterInfo> list{pdf_printer()};
  for (const cups_dest_t& dest : Dests()) list.push_back(info_of(dest));
  return list;
}

std::string default_printer() {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
  if (dest == nullptr) return std::string(kPdfPrinterName);
  std::string name = dest_name(*dest);
  cupsFreeDests(1, dest);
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
  cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get());
  if (info == nullptr) return {};
  cups_size_t size{};
  PrintableOffsets offsets;
  if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest.get(), info, 0, &size) != 0)
    offsets = {hundredths_mm_to_pixels(size.left), hundredths_mm_to_pixels(size.top)};
  cupsFreeDestInfo(info);
  return offsets;
}

JobOutcome submit_job(const PrinterInfo& printer, const std::filesystem::path& pdf, const std::string& title_utf8,
                      const PageSetup& setup) {
  DestPtr dest = named_dest(printer.name);
  if (!dest) return {false, 0, cupsLastErrorString()};
  int num_options = 0;
  cups_option_t* options = nullptr;
  for (const auto& [name, value] : job_options(setup))
    num_options = cupsAddOption(name.c_str(), value.c_str(), num_options, &options);
  num_options = cupsAddOption("document-format", "application/pdf", num_options, &options);
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, dest->name, pdf.c_str(), title_utf8.c_str(), num_options, options);
  cupsFreeOptions(num_options, options);
  if (job == 0) return {false, 0, cupsLastErrorString()};
  return {true, job, {}};
}

}  // namespace rt::print
