// Reads a body through a field description chosen by the input, then through the record decoders of
// the room list, the room users and the logon. The read position must stay inside the body, and a
// record decoder must either give a record or refuse the body, never read outside it.
#include "base/logger.h"
#include "client/external/ExternalFunNetData.h"
#include "client/plaza/models/ClientUserItem.h"
#include "client/plaza/models/GameServerItem.h"
#include "client/plaza/models/GlobalUserItem.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

// An op byte picks an entry by its remainder by 14, so 0, 14 and 28 all give "byte" and 10 gives
// "table".
const char* const kTypes[] = {"byte",   "bool",  "word",   "short", "int",   "dword", "float",
                              "double", "score", "string", "table", "tchar", "ptr",   "Gizmo"};

// Past the end, next() gives 0 and pos stays at size. A short input therefore ends the description
// with counts of 0, and data + pos remains a valid start for the body.
struct Input {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint8_t next() { return pos < size ? data[pos++] : 0; }
};

client::NetDataDescriptor describe(Input& in, int depth) {
    client::NetDataDescriptor d;
    const int count = in.next() % 6;
    for (int i = 0; i < count; ++i) {
        // One byte drives three choices: the remainder picks the type, bit 0x40 adds a length and
        // bit 0x80 a row list. 0xCA is 202, and 202 % 14 = 6 gives "float" with both extras.
        const uint8_t op = in.next();
        client::NetDataField f;
        f.t = kTypes[op % std::size(kTypes)];
        f.k = "k" + std::to_string(i);
        if (op & 0x40) {
            f.s = in.next() % 40;
        }
        if (op & 0x80) {
            std::vector<int> rows;
            const int n = in.next() % 4;
            for (int r = 0; r < n; ++r) {
                rows.push_back(in.next() % 5);
            }
            f.l = rows;
        }
        // Bounds the recursion: a table at depth 2 gets no description of its own.
        if (f.t == "table" && depth < 2) {
            f.d = describe(in, depth + 1);
        }
        d.push_back(std::move(f));
    }
    return d;
}

// A position equal to the length is fine, as the body is then fully read.
void check(const native::CCmd_Data& packet) {
    if (packet.readPosition() > packet.getlen()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        base::Logger::instance().setSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    Input in{data, size};
    const auto descriptor = describe(in, 0);
    std::vector<uint8_t> body(data + in.pos, data + size);

    auto packet = native::CCmd_Data::fromBody(1, 2, body);
    client::ExternalFun::read_netdata(descriptor, *packet);
    check(*packet);
    client::ExternalFun::create_netdata(descriptor);

    packet = native::CCmd_Data::fromBody(101, 100, body);
    // Ends when the body is used up or a record is refused, so an accepted record that reads
    // nothing would show as a hang.
    while (packet->remaining() > 0 && client::GameServerItem::onInit(packet.get())) {
        check(*packet);
    }
    check(*packet);

    packet = native::CCmd_Data::fromBody(3, 100, body);
    client::readUserRecord(*packet, {static_cast<uint16_t>(size % 7), static_cast<uint16_t>(size % 5)});
    check(*packet);

    packet = native::CCmd_Data::fromBody(100, 100, body);
    client::GlobalUserItemTable user;
    user.onLoadData(packet.get());
    check(*packet);

    // With exceptions off, a body that is not JSON gives a discarded value, which is passed on as
    // it is.
    const auto entry = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    client::GameServerItem::onInitFromHTTP(&entry);
    return 0;
}
