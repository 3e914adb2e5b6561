// A JPEG 2000 codestream taken apart into its marker segments, tile-parts
// and packets, for tests that put it together another way: packet headers
// moved into PPM or PPT marker segments, packets in another order under POC
// marker segments. The packets must carry SOP and EPH markers, which is how
// they are found without decoding them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "FilterTestSupport.h"

struct JPXTestCodestream {
    struct Segment {
        uint8_t marker;
        Bytes body;
    };
    struct TilePart {
        uint16_t tile = 0;
        uint8_t part = 0;
        uint8_t partCount = 1;
        std::vector<Segment> header;
        Bytes data;
    };
    // From its SOP marker segment to the next one: the header ends with the
    // EPH marker.
    struct Packet {
        Bytes sop;
        Bytes header;
        Bytes body;
    };

    std::vector<Segment> mainHeader;
    std::vector<TilePart> parts;

    static constexpr uint8_t kSOT = 0x90;
    static constexpr uint8_t kSOD = 0x93;
    static constexpr uint8_t kPOC = 0x5F;
    static constexpr uint8_t kPPM = 0x60;
    static constexpr uint8_t kPPT = 0x61;

    // A bare codestream whose tile-parts all give their lengths.
    static JPXTestCodestream parse(const Bytes& data) {
        JPXTestCodestream out;
        size_t at = 2;  // after SOC
        auto readSegment = [&](Segment& segment) {
            segment.marker = data.at(at + 1);
            const size_t length = size_t{data.at(at + 2)} << 8 | data.at(at + 3);
            segment.body.assign(data.begin() + long(at + 4), data.begin() + long(at + 2 + length));
            at += 2 + length;
        };
        while (data.at(at + 1) != kSOT) readSegment(out.mainHeader.emplace_back());
        while (data.at(at + 1) == kSOT) {
            const size_t start = at;
            Segment sot;
            readSegment(sot);
            TilePart& part = out.parts.emplace_back();
            part.tile = uint16_t(sot.body[0] << 8 | sot.body[1]);
            const size_t length =
                size_t{sot.body[2]} << 24 | size_t{sot.body[3]} << 16 | size_t{sot.body[4]} << 8 | sot.body[5];
            part.part = sot.body[6];
            part.partCount = sot.body[7];
            while (data.at(at + 1) != kSOD) readSegment(part.header.emplace_back());
            part.data.assign(data.begin() + long(at + 2), data.begin() + long(start + length));
            at = start + length;
        }
        return out;
    }

    static void putSegment(Bytes& out, uint8_t marker, const Bytes& body) {
        const size_t length = body.size() + 2;
        out.insert(out.end(), {0xFF, marker, uint8_t(length >> 8), uint8_t(length)});
        out.insert(out.end(), body.begin(), body.end());
    }

    // With each tile-part's length worked out again.
    Bytes write() const {
        Bytes out = {0xFF, 0x4F};
        for (const Segment& segment : mainHeader) putSegment(out, segment.marker, segment.body);
        for (const TilePart& part : parts) {
            Bytes header;
            for (const Segment& segment : part.header) putSegment(header, segment.marker, segment.body);
            const size_t length = 12 + header.size() + 2 + part.data.size();
            putSegment(out, kSOT,
                       {uint8_t(part.tile >> 8), uint8_t(part.tile), uint8_t(length >> 24), uint8_t(length >> 16),
                        uint8_t(length >> 8), uint8_t(length), part.part, part.partCount});
            out.insert(out.end(), header.begin(), header.end());
            out.insert(out.end(), {0xFF, kSOD});
            out.insert(out.end(), part.data.begin(), part.data.end());
        }
        out.insert(out.end(), {0xFF, 0xD9});
        return out;
    }

    // A marker cannot occur inside packet headers or code-block data: each
    // 0xFF byte there is followed by a byte below 0x90.
    static std::vector<Packet> packetsOf(const Bytes& data) {
        std::vector<Packet> packets;
        const Bytes sop = {0xFF, 0x91};
        const Bytes eph = {0xFF, 0x92};
        auto at = data.begin();
        while (at != data.end()) {
            EXPECT_TRUE(std::equal(sop.begin(), sop.end(), at)) << "a packet without SOP";
            Packet& packet = packets.emplace_back();
            packet.sop.assign(at, at + 6);
            const auto headerEnd = std::search(at + 6, data.end(), eph.begin(), eph.end()) + 2;
            const auto next = std::search(headerEnd, data.end(), sop.begin(), sop.end());
            packet.header.assign(at + 6, headerEnd);
            packet.body.assign(headerEnd, next);
            at = next;
        }
        return packets;
    }

    // Segments of `marker` with an index byte, over `data` in pieces of at
    // most `pieceSize` bytes, so that the data runs on from one to the next.
    static std::vector<Segment> indexedSegments(uint8_t marker, const Bytes& data, size_t pieceSize) {
        std::vector<Segment> segments;
        for (size_t at = 0; at < data.size(); at += pieceSize) {
            Segment& segment = segments.emplace_back();
            segment.marker = marker;
            segment.body.push_back(uint8_t(segments.size() - 1));
            segment.body.insert(segment.body.end(), data.begin() + long(at),
                                data.begin() + long(std::min(data.size(), at + pieceSize)));
        }
        return segments;
    }

    // Moves every packet header into PPM marker segments of the main header
    // (`inMainHeader`) or PPT marker segments of its tile-part's header; the
    // tile-parts keep the packet bodies, after their SOP marker segments
    // when `keepSOP`.
    void packHeaders(bool inMainHeader, bool keepSOP) {
        Bytes records;
        for (TilePart& part : parts) {
            Bytes headers;
            Bytes bodies;
            for (const Packet& packet : packetsOf(part.data)) {
                headers.insert(headers.end(), packet.header.begin(), packet.header.end());
                if (keepSOP) bodies.insert(bodies.end(), packet.sop.begin(), packet.sop.end());
                bodies.insert(bodies.end(), packet.body.begin(), packet.body.end());
            }
            part.data = bodies;
            if (inMainHeader) {
                for (int shift = 24; shift >= 0; shift -= 8) records.push_back(uint8_t(headers.size() >> shift));
                records.insert(records.end(), headers.begin(), headers.end());
            } else {
                for (Segment& segment : indexedSegments(kPPT, headers, 90)) part.header.push_back(segment);
            }
        }
        for (Segment& segment : indexedSegments(kPPM, records, 100)) mainHeader.push_back(segment);
    }
};
