// posttool: the options every command family reads (command.h).
#include "command.h"

namespace posttool {

Options parse(const std::vector<std::string>& args, std::size_t from) {
  Options o;
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.rfind("--", 0) != 0 || i + 1 >= args.size()) throw UsageError("bad option " + a);
    const std::string name = a.substr(2);
    const std::string value = args[++i];
    if (name == "t") o.debit.push_back(value);
    else if (name == "k") o.credit.push_back(value);
    if (name == "tema") o.tema.push_back(value);
    if (name != "t" && name != "k") o.single[name] = value;
  }
  return o;
}

}  // namespace posttool
