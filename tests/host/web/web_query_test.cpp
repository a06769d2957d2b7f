// The web page's URL query as host options: what each parameter becomes,
// that a value never becomes another option or a path of the machine, and
// the parameters a browser cannot serve, refused with a reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/web/web_query.h"

namespace {

using Args = std::vector<std::string>;

Args with_base(const Args& rest) {
    Args args = {"kex", "--data=/data"};
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

TEST(WebQuery, ParametersBecomeTheirOptions) {
    struct CASE {
        const char* query;
        Args args;
    } cases[] = {
        {"", {}},
        {"?", {}},
        {"?keys=1+9+%2B220+Down*3", {"--keys=1 9 +220 Down*3"}},
        {"keys=", {"--keys="}},
        {"zoom=2&joystick=1&joystick-axes=0,1,-3,2", {"--scale=2", "--joystick=1", "--joystick-axes=0,1,-3,2"}},
        {"radio=sim&radio-frame=20&radio-invert", {"--radio=sim", "--radio-frame=20", "--radio-invert"}},
        {"no-vsync=1&&", {"--no-vsync"}},
        // The model's zoom is model-zoom: zoom is the page's scale.
        {"model-zoom=2.5&autozoom&strip=1", {"--zoom=2.5", "--autozoom", "--strip"}},
        {"record=flight.keys&log=run_1.csv",
         {"--record=/downloads/flight.keys", "--log=/downloads/run_1.csv"}},
        // A value stays one value: an option inside it is script text.
        {"keys=--record%3D%2Fetc%2Fpasswd", {"--keys=--record=/etc/passwd"}},
        {"keys=a%26b%3Dc", {"--keys=a&b=c"}},
        // The program's -d comes after "--", so it is never a host option.
        {"d&keys=1", {"--keys=1", "--", "-d"}},
    };
    for (const CASE& c : cases) {
        WEB_QUERY q;
        std::string why;
        ASSERT_EQ(web_query_parse(c.query, &q, &why), 0) << c.query << ": " << why;
        EXPECT_EQ(q.args, with_base(c.args)) << c.query;
        EXPECT_EQ(q.test, 0) << c.query;
    }
}

TEST(WebQuery, TestModeAndItsStops) {
    WEB_QUERY q;
    std::string why;
    ASSERT_EQ(web_query_parse("test=1&keys=%2B150+1&stops=0,300,4000000000", &q, &why), 0) << why;
    EXPECT_EQ(q.test, 1);
    EXPECT_EQ(q.stops, (std::vector<uint64_t>{0, 300, 4000000000u}));
    EXPECT_EQ(q.args, with_base({"--keys=+150 1"}));
    ASSERT_EQ(web_query_parse("test", &q, &why), 0);
    EXPECT_TRUE(q.stops.empty());
    EXPECT_EQ(q.latency, 0);
    // The latency's stamps are the host's switch, no option of the program.
    ASSERT_EQ(web_query_parse("latency=1&keys=1", &q, &why), 0) << why;
    EXPECT_EQ(q.latency, 1);
    EXPECT_EQ(q.args, with_base({"--keys=1"}));
    EXPECT_EQ(web_query_parse("latency=2", &q, &why), -1);
}

TEST(WebQuery, RefusesWhatThePageCannotDo) {
    struct CASE {
        const char* query;
        const char* reason;   // a part of the message
    } cases[] = {
        {"radio=/dev/parport0", "no parallel port"},
        {"radio=sim&radio=/dev/parport0", "no parallel port"},
        {"screenshot=out.png", "writes no files"},
        {"keys-file=/etc/passwd", "reads no files"},
        {"data=/", "bundled"},
        {"headless", "test=1"},
        {"scale=2", "zoom"},
        {"rm=-rf", "no parameter rm"},
        {"record=../flight.keys", "file to download"},
        {"record=a/b", "file to download"},
        {"log=.profile", "file to download"},
        {"log=", "file to download"},
        {"record=a%00b", "%-escape"},
        {"keys=%2", "%-escape"},
        {"keys=%zz", "%-escape"},
        {"no-vsync=yes", "takes no value"},
        {"stops=100", "test=1"},
        {"test&stops=300,200", "rising order"},
        {"test&stops=1,,2", "rising order"},
        {"test&stops=", "rising order"},
        {"test&stops=1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17", "at most 16"},
    };
    for (const CASE& c : cases) {
        WEB_QUERY q;
        std::string why;
        EXPECT_EQ(web_query_parse(c.query, &q, &why), -1) << c.query;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.query << ": " << why;
    }
}

}  // namespace
