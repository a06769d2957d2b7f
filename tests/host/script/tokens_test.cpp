// The one table of named keys read three ways: a script's token, the
// recording's name for a key, and the browser's name.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

#include "host/script/script.h"
#include "host/script/tokens.h"

TEST(KeyNames, EachNameTypesItsKeyAndEachKeyIsWrittenByItsName) {
    std::set<int> keys;
    std::set<std::string> scripts, browsers;
    for (size_t i = 0; i < token_keys_count; i++) {
        const KEY_NAME& k = token_keys[i];
        SCOPED_TRACE(k.script);
        EXPECT_TRUE(keys.insert(k.key).second) << "a key named twice";
        EXPECT_TRUE(scripts.insert(k.script).second);
        if (k.browser) {
            EXPECT_TRUE(browsers.insert(k.browser).second);
        }
        std::string upper = k.script;
        for (char& c : upper) c = (char)toupper((unsigned char)c);
        EXPECT_EQ(script_key(k.script, strlen(k.script)), k.key);
        EXPECT_EQ(script_key(upper.data(), upper.size()), k.key);
        char name[16];
        ASSERT_EQ(token_key_name(k.key, name, sizeof name), 0);
        EXPECT_STREQ(name, k.script);
    }
}
