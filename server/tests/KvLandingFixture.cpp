/*
 * Drives the server through the fixture's call, step and send helpers to build what the landing
 * tests need: a payment submitted, checked and approved by a company's three users, bank rule
 * batches carried as a pipe-separated data file, landing decisions, and the list, status and flow
 * views read back. Sessions are cached per user in m_sessions, and every helper gets its session
 * through as. A test calls approve first. The serial and accounting date in the Approved it
 * returns are what decide, listed, statusOf and flowOf key on.
 */
#include "KvLandingFixture.h"

#include "KvFiles.h"

Fields Payment::body() const
{
    // The payee currency is sent equal to the payer's currency.
    Fields fields = {{"acno", acno},
                     {"cur_code", curCode},
                     {"amt", amt},
                     {"opp_acno", oppAcno},
                     {"opp_acname", oppAcname},
                     {"opp_cur_code", curCode},
                     {"opp_bank_name", oppBankName},
                     {"purpose", "货款"},
                     {"postscript", "测试"}};
    // The payment screen always shows a transfer type: the trade's own, or the maker's choice,
    // out of bank unless chosen.
    const QString shownType = !payType.isEmpty() ? payType : trCode == "300002" ? "1" : "2";
    fields << qMakePair(QStringLiteral("pay_type"), shownType);
    return fields;
}

Payment pay(const char *trCode, const char *acno, const char *cur, const char *amt, const char *payType)
{
    // Only these five fields are set. Payee fields keep the defaults declared in Payment.
    Payment p;
    p.trCode = trCode;
    p.acno = acno;
    p.curCode = cur;
    p.amt = amt;
    p.payType = payType;
    return p;
}

QStringList column(const KvAnswer &answer, const QString &field)
{
    QStringList values;
    // Rows are numbered from 1 to RecordCount, so an answer without rows gives an empty list.
    for (int row = 1; row <= answer.rows.RecordCount(); ++row)
        values << answer.rows.GetFieldValue(field, row);
    return values;
}

QString LandingTest::as(const QString &userNo)
{
    auto it = m_sessions.find(userNo);
    if (it == m_sessions.end())
        it = m_sessions.insert(userNo, login(userNo));
    return *it;
}

Approved LandingTest::approve(const Payment &payment, const QString &company)
{
    Approved result;
    // The users are the company prefix plus 01, 02 and 03, for example "C2" gives C201, C202 and
    // C203.
    const KvAnswer submitted = call(payment.trCode, payment.body(), as(company + "01"));
    // EXPECT rather than ASSERT: gtest ASSERTs only work in void functions, and this one returns a
    // value.
    EXPECT_TRUE(submitted.ok()) << submitted.errorText() << " / " << submitted.errorCause();
    EXPECT_EQ(head(submitted, "jnl_stat"), "0");
    result.serialNo = head(submitted, "serial_no");
    result.trAcdt = head(submitted, "tr_acdt");
    const KvAnswer checked = step(as(company + "02"), submitted, "check");
    EXPECT_TRUE(checked.ok()) << checked.errorText();
    // The answer kept is the approval's, which is where the landing tests read jnl_stat.
    result.answer = step(as(company + "03"), submitted, "approve");
    EXPECT_TRUE(result.answer.ok()) << result.answer.errorText() << " / " << result.answer.errorCause();
    return result;
}

KvRequest LandingTest::withRuleFile(const QString &trCode, const QString &userNo, const QStringList &lines,
                                    const Fields &fields)
{
    // One request number names both the data file and the request itself.
    const QString reqNo = KvFiles::newRequestNumber();
    Fields body = fields;
    // field_num 15 matches the 15 columns of the header below, and record_num counts the lines
    // without the header.
    body << qMakePair(QStringLiteral("file_name"), reqNo + ".dat")
         << qMakePair(QStringLiteral("field_num"), QStringLiteral("15"))
         << qMakePair(QStringLiteral("record_num"), QString::number(lines.size()));
    KvRequest request = makeTrade(trCode, body, as(userNo), {}, reqNo);
    request.fileName = reqNo + ".dat";
    QString file = QStringLiteral("OP_FLAG|LUODI_TYPE|ORG_CODE|VLT_CORP_NO|ACNO|CUR_CODE|TR_CODE|PAY_TYPE|AMT|"
                                  "LUODI_ORGCODE|AUTH_MODE|AUTH_NUM|AUTH_USERNO1|AUTH_USERNO2|AUTH_USERNO3|\r\n");
    // Every line, the last included, ends with CRLF, as the header does.
    for (const QString &line : lines)
        file += line + QStringLiteral("\r\n");
    request.fileData = file.toUtf8();
    // The screen data is built only after the file is attached, from the complete request.
    request.formData = screenDataFor(request);
    return request;
}

KvAnswer LandingTest::submitRuleBatch(const QStringList &lines, const QString &maker)
{
    const KvAnswer batch = send(withRuleFile("100321", maker, lines));
    EXPECT_TRUE(batch.ok()) << batch.errorText() << " / " << batch.errorCause();
    return batch;
}

void LandingTest::approveRuleBatch(const QStringList &lines)
{
    const KvAnswer batch = submitRuleBatch(lines);
    ASSERT_TRUE(batch.ok());
    // P002 checks and P003 approves. Each ASSERT stops the test at the first step that fails.
    ASSERT_TRUE(step(as("P002"), batch, "check").ok());
    const KvAnswer approved = step(as("P003"), batch, "approve");
    ASSERT_TRUE(approved.ok()) << approved.errorText();
}

KvAnswer LandingTest::decide(const QString &teller, const Approved &payment, const QString &flag,
                             const QString &message, const QByteArray &formData)
{
    // Order 3, sub-order 1 is the step that the waiting list reports for a landed task. Other
    // values are refused with 2003.
    return call("100325",
                {{"old_serial_no", payment.serialNo},
                 {"old_tr_acdt", payment.trAcdt},
                 {"old_order_no", "3"},
                 {"old_sub_order_no", "1"},
                 {"deal_flag", flag},
                 {"message", message}},
                as(teller), formData);
}

QStringList LandingTest::listed(const QString &userNo, const QString &qryType, const Fields &filters)
{
    Fields fields = {{"qry_type", qryType}};
    // Filters follow qry_type in the request body.
    fields << filters;
    const KvAnswer answer = call("100329", fields, as(userNo));
    EXPECT_TRUE(answer.ok()) << answer.errorText() << " / " << answer.errorCause();
    return column(answer, "SERIAL_NO");
}

QString LandingTest::statusOf(const Approved &payment)
{
    return body(call("900013", {{"serial_no", payment.serialNo}, {"tr_acdt", payment.trAcdt}}, as("P001")), "stat");
}

QStringList LandingTest::flowOf(const Approved &payment)
{
    const KvAnswer flow = call("900011", {{"serial_no", payment.serialNo}, {"tr_acdt", payment.trAcdt}}, as("P001"));
    QStringList steps;
    for (int row = 1; row <= flow.rows.RecordCount(); ++row)
        steps << QStringLiteral("%1/%2/%3")
                     .arg(flow.rows.GetFieldValue("step", row), flow.rows.GetFieldValue("user_no", row),
                          flow.rows.GetFieldValue("stat", row));
    return steps;
}
