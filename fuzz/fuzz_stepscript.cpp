// Step-script reader and step parser on arbitrary bytes: every line handed on must fit the
// reader's limit and be one trimmed line; a step's command word must match its command.
#include "fuzzroot.h"
#include "operations/stepscript.h"

#include <QBuffer>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Every input frees its lines at once: the sanitizer's default quarantine held them until
// the run met its memory limit.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzRoot root;
    QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QBuffer script(&bytes);
    script.open(QIODevice::ReadOnly);
    StepScriptReader reader(script, "fuzz");
    QString line;
    int lines = 0;
    while (reader.Next(line)) {
        if (line.size() > StepScriptReader::MAX_LINE || line.contains('\n') ||
            line != line.trimmed() || ++lines > int(size))
            std::abort();
        const Step step = Step::Parse(line);
        if (step.word.isEmpty() != (step.command == StepCommand::None))
            std::abort();
        if (step.argument.size() && step.word.isEmpty())
            std::abort();
        int whole = 0;
        double decimal = 0;
        bool missing = false;
        step.Integer(whole, missing);
        if (step.Decimal(decimal, missing) && !missing && !std::isfinite(decimal))
            std::abort();
    }
    return 0;
}
