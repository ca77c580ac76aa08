// The bitmap-font description reader, text and binary forms: whatever it
// accepts must be self-consistent (every letter listed once in the table
// and the character set, every lookup answering).

#include "kite/2d/label/BMFontConfiguration.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* configuration = new kite::BMFontConfiguration();
    if (configuration->initWithFNTData(data, size, "/fuzz/input.fnt")) {
        size_t letters = 0;
        for (auto* e = configuration->getFontDefDictionary(); e;
             e = static_cast<const kite::BMFontConfiguration::BMFontDefHashElement*>(e->hh.next)) {
            ++letters;
            const kite::_BMFontDef* def = configuration->getFontDef(e->key);
            if (!def || def->charID != e->key || !configuration->getCharacterSet()->count(e->key))
                abort();
            configuration->getKerningAmount(kite::BMFontConfiguration::kerningPairKey(e->key, e->key));
        }
        if (letters != configuration->getCharacterSet()->size())
            abort();
    }
    configuration->release();
    return 0;
}
