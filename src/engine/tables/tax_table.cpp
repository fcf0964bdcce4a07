// Messages about tax tables.
#include "tables/tax_table.h"

namespace orvek {

void table_message(UserIo& io, const TaxFile& tf, int t, std::string_view text) {
    io.error(table_message_text(tf, t, text));
}

}  // namespace orvek
