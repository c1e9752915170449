#pragma once

#include "messaging/Threads.h"

#include <string>

class Properties;
struct XmlData;

// The response pool ("threadreceive"): parses the body that a send worker
// read ("__datavector") into an XmlData and gives the requester its final
// reply, or the malformed-response reply when the body is not a document
// with the root "tessarin" carrying "rc".
class ThreadReceive : public Threads {
public:
    explicit ThreadReceive(Properties& properties);
    ~ThreadReceive() override;

    bool ProcessMsg(wxEVENT& message) override;

    // Parses body (up to its first zero byte) into data. False with the
    // error's row, column (from 1) and description when it is no well-formed
    // XML, or when the root has more than 1,000 child elements (far more
    // than any answer; a hostile one is refused before it fills the memory).
    // Children carrying a non-empty "server_sessionid" set that property.
    // Exposed for tests and benchmarks.
    static bool Parse(
        const std::string& body, XmlData& data, Properties& properties, int& row, int& column, wxString& description);

private:
    Properties& m_properties;
};
