// posttool: the options every command family reads (command.h).
#include "command.h"

#include <iostream>

#include "runtime/core/codepage.h"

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
    if (name == "value") o.value.push_back(value);
    if (name != "t" && name != "k") o.single[name] = value;
  }
  return o;
}

void take_only(const Options& o, std::initializer_list<std::string_view> names, std::string_view command) {
  const auto refuse = [&](std::string_view name) {
    for (std::string_view taken : names)
      if (taken == name) return;
    throw UsageError(std::string(command) + " takes no --" + std::string(name));
  };
  // --t and --k are kept apart from the others (rule 2 there), so they are looked at by name.
  if (!o.debit.empty()) refuse("t");
  if (!o.credit.empty()) refuse("k");
  for (const auto& [name, value] : o.single) refuse(name);
}

std::vector<std::string> code_list(const std::string& given) {
  std::vector<std::string> codes;
  std::string code;
  for (const char c : given + ",") {
    if (c != ',') {
      code += c;
      continue;
    }
    if (!code.empty()) codes.push_back(rt::core::utf8_to_cp852(code));
    code.clear();
  }
  return codes;
}

void to_stderr(const std::string& message) {
  std::string text = rt::core::cp852_to_utf8(message);
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  for (char& c : text)
    if (c == ';') c = '\n';
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::cerr << text << '\n';
}

}  // namespace posttool
