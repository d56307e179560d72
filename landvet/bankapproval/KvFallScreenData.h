#pragma once

// A submitted transaction's screen data file, fetched from the server into the temporary
// folder and unpacked there, so that the screen opened next restores from it
// (KvLoadFormDataFromXML finds "<reqNo>.xml" in the temporary folder).

#include <QString>

// Receives "<corpCode>/<reqNo>.xml.gz" into the temporary folder as "<reqNo>.xml.gz", unpacks
// it beside itself and deletes the ".gz" once it was received, whatever the unpacking gave.
// Names from the server are taken only as bare file names in that folder (KvRecvFile refuses
// any other). 0, or -1 with `text` set: the receiver's own text, "解压缩文件出错, 文件名: "
// followed by the local path, or "解压缩文件出错, " followed by an exception's message.
int KvFetchFallScreenData(const QString &corpCode, const QString &reqNo, QString &text);
