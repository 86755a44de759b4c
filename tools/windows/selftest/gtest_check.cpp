// A GoogleTest case and a GoogleMock expectation.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

class Greeter {
public:
    virtual ~Greeter() = default;
    virtual std::string Greet(const std::string &name) = 0;
};

class MockGreeter : public Greeter {
public:
    // With override the compiler rejects this mock if its signature drifts from the one in
    // Greeter.
    MOCK_METHOD(std::string, Greet, (const std::string &name), (override));
};

} // namespace

TEST(Toolchain, ComparesStrings)
{
    EXPECT_EQ(std::string("Aloha").size(), 5u);
}

TEST(Toolchain, MocksAnInterface)
{
    MockGreeter greeter;
    // Must be set before the call. WillOnce alone expects exactly one call, which is verified when
    // greeter is destroyed.
    EXPECT_CALL(greeter, Greet("Leilani")).WillOnce(testing::Return("Aloha, Leilani"));
    EXPECT_EQ(greeter.Greet("Leilani"), "Aloha, Leilani");
}
