#include "PeerPair.h"

using namespace rtc_test;

TEST(PeerConnection, Smoke) {
	PeerPair pair;
	std::shared_ptr<rtc::DataChannel> incoming;
	std::string received;
	pair.answerer->onDataChannel([&](std::shared_ptr<rtc::DataChannel> dc) {
		dc->onMessage([&](rtc::message_variant m) {
			pair.signal.update([&] { received = std::get<std::string>(m); });
		});
		pair.signal.update([&] { incoming = dc; });
	});
	auto dc = pair.offerer->createDataChannel("test");
	bool open = false;
	dc->onOpen([&] { pair.signal.update([&] { open = true; }); });
	ASSERT_TRUE(pair.WaitConnected());
	ASSERT_TRUE(pair.signal.waitFor([&] { return open; }));
	dc->send(std::string("hello"));
	ASSERT_TRUE(pair.signal.waitFor([&] { return received == "hello"; }));
}
