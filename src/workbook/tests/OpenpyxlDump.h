#pragma once
// Reads an .xlsx back with Debian's python3-openpyxl, a reader that is not
// ours: what Excel-compatible software will see. Answers, as JSON, every sheet
// with its cells typed: {"sheets":[{"name":N,"rows":[[cell…]…],"bold":[…]}]}
// where a cell is null, a number, true/false or {"s": text}; "bold" tells for
// every cell of the first row whether it is bold. An empty object when
// openpyxl refuses the file (its message goes to stderr).
// LIRRA_PYTHON must name that interpreter.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace lirra::testing {

inline QJsonObject openpyxlDump(const QString& path)
{
    static const char* script = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": []}
for ws in wb.worksheets:
    rows = []
    for row in ws.iter_rows():
        cells = []
        for c in row:
            v = c.value
            cells.append({"s": v} if isinstance(v, str) else v)
        rows.append(cells)
    bold = [bool(c.font.b) for c in next(ws.iter_rows(max_row=1), [])]
    out["sheets"].append({"name": ws.title, "rows": rows, "bold": bold})
print(json.dumps(out))
)";
    QProcess p;
    p.start(QStringLiteral(LIRRA_PYTHON), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning("openpyxl: %s", p.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace lirra::testing
