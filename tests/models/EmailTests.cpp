#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "tests/support/SmtpServer.h"
#include "utility/models/Email.h"
#include "utility/strings/Errors.h"

using namespace RAZoro::Orbit::Tools;
using Models::Attachment;
using Models::Email;

namespace {

class EmailTest : public testing::Test {
protected:
    void SetUp() override {
        caFile = (std::filesystem::temp_directory_path() / ("mail-ca-" + std::to_string(::getpid()) + ".pem"))
                     .string();
        ca.writeCaFile(caFile);
        server = std::make_unique<fishtest::SmtpServer>(ca.issue("IP:127.0.0.1"));
        server->start();
    }
    void TearDown() override {
        server.reset();
        std::filesystem::remove(caFile);
    }
    std::unique_ptr<Email> Mail() {
        auto e = std::make_unique<Email>();
        e->Username = "sender@test.example";
        e->Password = "s3cret-pass";
        e->SmtpServer = "127.0.0.1";
        e->SmtpPort = server->port();
        e->ExtraCaFile = caFile;
        e->Subject = "Hello";
        e->Body = "<b>hi</b>";
        e->Tos = "a@test.example";
        return e;
    }
    // Waits for the callback's single text.
    struct Waiter {
        std::mutex m;
        std::condition_variable cv;
        std::vector<std::string> texts;
        std::function<void(const std::string&)> callback() {
            return [this](const std::string& t) {
                std::lock_guard lock(m);
                texts.push_back(t);
                cv.notify_all();
            };
        }
        bool wait() {
            std::unique_lock lock(m);
            return cv.wait_for(lock, std::chrono::seconds(20), [&] { return !texts.empty(); });
        }
    };

    fishtest::TestCertificates ca;
    std::string caFile;
    std::unique_ptr<fishtest::SmtpServer> server;
};

}  // namespace

TEST_F(EmailTest, SendsTheMessageOverStartTls) {
    auto e = Mail();
    e->Tos = "a@test.example,b@test.example";
    e->CC = {"c@test.example"};
    e->BCC = {"d@test.example"};
    e->Subject = "报告 Report";
    e->Attachments = {Attachment::FromBytes("data.bin", std::string("\x01\x02\x03", 3)), nullptr};
    e->Send();
    EXPECT_TRUE(e->IsDisposed());
    auto msgs = server->messages();
    ASSERT_EQ(msgs.size(), 1u);
    const auto& m = msgs[0];
    EXPECT_TRUE(m.overTls);
    EXPECT_EQ(m.mailFrom, "sender@test.example");
    EXPECT_EQ(m.rcptTo, (std::vector<std::string>{"a@test.example", "b@test.example", "c@test.example",
                                                  "d@test.example"}));
    EXPECT_EQ(m.authUser, "sender@test.example");
    EXPECT_EQ(m.authPassword, "s3cret-pass");
    EXPECT_NE(m.data.find("To: a@test.example, b@test.example\r\n"), std::string::npos);
    EXPECT_NE(m.data.find("Cc: c@test.example\r\n"), std::string::npos);
    EXPECT_EQ(m.data.find("d@test.example"), std::string::npos) << "blind copies stay out of the headers";
    EXPECT_NE(m.data.find("Subject: =?UTF-8?B?5oql5ZGKIFJlcG9ydA==?="), std::string::npos) << m.data;
    EXPECT_NE(m.data.find("X-Priority: 1"), std::string::npos);
    EXPECT_NE(m.data.find("Importance: High"), std::string::npos);
    EXPECT_NE(m.data.find("text/html; charset=UTF-8"), std::string::npos);
    EXPECT_NE(m.data.find("PGI+aGk8L2I+"), std::string::npos);  // "<b>hi</b>" in base64
    EXPECT_NE(m.data.find("filename=\"data.bin\""), std::string::npos);
    EXPECT_NE(m.data.find("AQID"), std::string::npos);  // the attachment's bytes
    EXPECT_THROW(e->Send(), ObjectDisposedException);
    EXPECT_THROW(e->SendAsync([](const std::string&) {}), ObjectDisposedException);
}

TEST_F(EmailTest, NothingIsSentWithoutToRecipients) {
    for (std::optional<std::string> tos : {std::optional<std::string>(), std::optional<std::string>("")}) {
        auto e = Mail();
        e->Tos = tos;
        e->CC = {"c@test.example"};
        e->Send();
        bool called = false;
        e->SendAsync([&](const std::string&) { called = true; });
        e.reset();
        EXPECT_FALSE(called);
        EXPECT_FALSE(e);
    }
    EXPECT_EQ(server->connections(), 0);
    EXPECT_TRUE(server->messages().empty());
}

TEST_F(EmailTest, RefusesMalformedInputBeforeSending) {
    struct Case {
        const char* what;
        std::function<void(Email&)> set;
    } cases[] = {
        {"trailing comma", [](Email& e) { e.Tos = "a@test.example,"; }},
        {"no at sign", [](Email& e) { e.Tos = "nobody"; }},
        {"CC with two addresses", [](Email& e) { e.CC = {"c@test.example,d@test.example"}; }},
        {"CR in an address", [](Email& e) { e.Tos = "a@test.example\r\nRCPT TO:<x@evil>"; }},
        {"CR in the subject", [](Email& e) { e.Subject = "Hi\r\nBcc: x@evil.example"; }},
        {"LF in an attachment name", [](Email& e) { e.Attachments = {Attachment::FromBytes("a\nb", "x")}; }},
    };
    for (const auto& c : cases) {
        auto e = Mail();
        c.set(*e);
        EXPECT_THROW(e->Send(), FormatException) << c.what;
        EXPECT_FALSE(e->IsDisposed());
    }
    auto plain = Mail();
    plain->EnableSsl = false;
    try {
        plain->Send();
        FAIL();
    } catch (const InvalidOperationException& e) {
        EXPECT_EQ(std::string(e.what()).find("s3cret-pass"), std::string::npos);
    }
    EXPECT_TRUE(server->messages().empty());
}

TEST_F(EmailTest, PlainMailWithoutPassword) {
    auto e = Mail();
    e->EnableSsl = false;
    e->Password.reset();
    e->Send();
    auto msgs = server->messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_FALSE(msgs[0].overTls);
    EXPECT_TRUE(msgs[0].authPassword.empty());
}

TEST_F(EmailTest, TrustAndTlsAreEnforced) {
    // Without the extra authority the test certificate is untrusted.
    auto e = Mail();
    e->ExtraCaFile.clear();
    try {
        e->Send();
        FAIL();
    } catch (const Exception& ex) {
        EXPECT_NE(std::string(ex.what()).find("certificate"), std::string::npos) << ex.what();
    }
    EXPECT_FALSE(e->IsDisposed());
    // A server that offers no STARTTLS gets nothing.
    server->setFaults({.noStartTls = true});
    auto f = Mail();
    try {
        f->Send();
        FAIL();
    } catch (const Exception& ex) {
        EXPECT_EQ(std::string(ex.what()).find("s3cret-pass"), std::string::npos);
        EXPECT_NE(std::string(ex.what()).find("STARTTLS"), std::string::npos) << ex.what();
    }
    EXPECT_TRUE(server->messages().empty());
    for (const auto& line : server->commands()) EXPECT_EQ(line.rfind("AUTH", 0), std::string::npos) << line;
}

TEST_F(EmailTest, BackgroundSendReportsOnce) {
    Waiter ok;
    auto e = Mail();
    e->SendAsync(ok.callback());
    ASSERT_TRUE(ok.wait());
    e.reset();  // joins the worker
    EXPECT_EQ(ok.texts, std::vector<std::string>{"true"});
    EXPECT_EQ(server->messages().size(), 1u);

    server->setFaults({.rejectData = 554});
    Waiter failed;
    auto f = Mail();
    f->SendAsync(failed.callback());
    ASSERT_TRUE(failed.wait());
    f.reset();
    ASSERT_EQ(failed.texts.size(), 1u);
    EXPECT_EQ(failed.texts[0].rfind("UserState:true,Message:", 0), 0u) << failed.texts[0];

    Waiter cancelled;
    auto g = Mail();
    g->SendAsyncCancel();
    g->SendAsync(cancelled.callback());
    ASSERT_TRUE(cancelled.wait());
    g.reset();
    EXPECT_EQ(cancelled.texts, std::vector<std::string>{"异步操作取消"});
}

TEST_F(EmailTest, TheBuiltMessageIsFixed) {
    auto e = Mail();
    const auto* m = e->GetClient();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->From, "sender@test.example");
    e->Subject = "changed later";
    e->Tos = "other@test.example";
    e->Send();
    auto msgs = server->messages();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].rcptTo, std::vector<std::string>{"a@test.example"});
    EXPECT_NE(msgs[0].data.find("Subject: =?UTF-8?B?SGVsbG8=?="), std::string::npos);
}
