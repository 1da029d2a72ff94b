#include "core/html_entities.h"

#include <gtest/gtest.h>

using namespace voradoriva;
using core::ReferenceContext;

TEST(HtmlReferences, DecodeLikeAnHtml5Parser)
{
    struct Case {
        const char* in;
        const char* text;       // in element content
        const char* attribute;  // in an attribute value
    };
    for (auto c : {
             Case{"A &amp; B", "A & B", "A & B"},
             Case{"&AMP;&lt;&GT", "&<>", "&<>"},
             Case{"&amp;lt;", "&lt;", "&lt;"},
             // Legacy names without ";": longest match, and attributes keep them before "=" or a letter.
             Case{"&ampx", "&x", "&ampx"},
             Case{"?a=1&copy=2", "?a=1\xC2\xA9=2", "?a=1&copy=2"},
             Case{"&copy;=2", "\xC2\xA9=2", "\xC2\xA9=2"},
             Case{"&notit;", "\xC2\xACit;", "&notit;"},
             Case{"&notin;", "\xE2\x88\x89", "\xE2\x88\x89"},
             Case{"&Aacute", "\xC3\x81", "\xC3\x81"},
             Case{"&NotNestedGreaterGreater;", "\xE2\xAA\xA2\xCC\xB8", "\xE2\xAA\xA2\xCC\xB8"},
             Case{"&CounterClockwiseContourIntegral;", "\xE2\x88\xB3", "\xE2\x88\xB3"},
             Case{"&unknown; & &; &", "&unknown; & &; &", "&unknown; & &; &"},
             // Numeric references and their fix-ups.
             Case{"&#65;&#x42;&#X43", "ABC", "ABC"},
             Case{"&#x1F600;", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
             Case{"&#0;|&#xD800;|&#1114112;|&#99999999999999999999;",
                  "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD",
                  "\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD|\xEF\xBF\xBD"},
             Case{"&#x80;&#x81;", "\xE2\x82\xAC\xC2\x81", "\xE2\x82\xAC\xC2\x81"},
             Case{"&#;&#x;&#xg", "&#;&#x;&#xg", "&#;&#x;&#xg"},
         }) {
        EXPECT_EQ(core::decode_html_references(c.in, ReferenceContext::Text), c.text) << c.in;
        EXPECT_EQ(core::decode_html_references(c.in, ReferenceContext::Attribute), c.attribute) << c.in;
    }
}
