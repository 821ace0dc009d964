/*
 * Answers a content download with a package looked up by file name, and can spoil the answer on
 * purpose so that a test sees how the client copes. A test reaches the object through of, fills
 * the version files and picks a fault before the client asks. The fault stays set for later
 * requests until the test changes it.
 */
#include "bw_test_server_edit.h"

#include "bw_tag_record.h"
#include "bw_test_server.h"

namespace
{

// The value goes in as it is, without escaping, so it may itself hold tagged text.
QString element(const QString& key, const QString& value)
{
    return QStringLiteral("<") + key + QStringLiteral(">") + value + QStringLiteral("</") + key + QStringLiteral(">");
}

} // namespace

// The name set here is the key by which of finds this object again among the server's children.
bw_test_server_edit::bw_test_server_edit(bw_test_server& owner) : QObject(&owner), server(owner)
{
    setObjectName(QStringLiteral("bw_test_server_edit"));
}

bool bw_test_server_edit::handles(const QString& command)
{
    return command == QLatin1String("editor_content_download");
}

// Makes the object at the first call, so settings made by a test and requests answered later meet
// in one instance.
bw_test_server_edit& bw_test_server_edit::of(bw_test_server& server)
{
    auto* own = server.findChild<bw_test_server_edit*>(QStringLiteral("bw_test_server_edit"),
                                                       Qt::FindDirectChildrenOnly);
    if (!own)
        own = new bw_test_server_edit(server);
    return *own;
}

bw_test_reply bw_test_server_edit::answer(const bw_test_request& request)
{
    return download(request);
}

// Echoes the client's own path and version fields back, and replaces only the field that the
// chosen fault concerns.
bw_test_reply bw_test_server_edit::download(const bw_test_request& r)
{
    // Checked first, because this fault leaves the request without any answer to build.
    if (download_fault == bw_test_download_fault::silence)
        return bw_test_reply::none();
    QString file = r.get(QStringLiteral("ctnt_file"));
    QString cid = r.get(QStringLiteral("cid"));
    // Looked up under the requested name before a fault can replace it, so a reply with a false
    // file name still carries the requested package. An unknown name gives an empty package, not
    // an error.
    const QByteArray package = version_files.value(file);
    if (download_fault == bw_test_download_fault::other_cid)
        cid = QStringLiteral("c-another-item");
    if (download_fault == bw_test_download_fault::hostile_file_name)
        file = QStringLiteral("../../escaped");
    // The size is passed along with the package bytes, so a zero byte inside them does not cut the
    // text short.
    return bw_test_reply::message(QStringLiteral("<cmd>ed_content_download</cmd>")
                                  + element(QStringLiteral("package"), QString::fromUtf8(package.constData(), package.size()))
                                  + element(QStringLiteral("ctnt_file"), file)
                                  + element(QStringLiteral("client_db_path"), r.get(QStringLiteral("client_db_path")))
                                  + element(QStringLiteral("cid"), cid)
                                  + element(QStringLiteral("version"), r.get(QStringLiteral("version"))));
}
