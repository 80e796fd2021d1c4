// The services' part of the calls by name: what they install into the entry points that
// lower layers and the entry views call them through.
#include "services/entry_points.h"

#include "services/ujfokpr_afasor.h"
#include "services/ujfokpr_arf.h"
#include "services/ujfokpr_megnez.h"

namespace services {

void install_entry_points() {
  // The entry views ask for the rates of the stored entry, by its id.
  by_name::MIAZARF.install([](std::string currency, std::string date, int mode, std::string id) {
    return services::MIAZARF(currency, date, mode, RateQuery{std::move(id)});
  });
  by_name::MNBARF.install([](std::string currency, std::string date, std::string id) {
    return services::MNBARF(currency, date, RateQuery{std::move(id)});
  });
  by_name::AFASORKI.install([](std::string date, std::string line, std::string rate) {
    return services::AFASORKI(date, line, rate);
  });
}

}  // namespace services
