#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <vector>

namespace Ravelsund {

// What one validation of an entry found, arranged for the places that show
// it: per field under the form's rows, per JSON pointer for nested editors
// such as a menu tree, and per line above the body text.
struct ValidationReport
{
    // One message about the values.
    struct Message
    {
        QString pointer; // "/tags/2": where in the values
        QString text;    // the plain message
        bool isWarning = false;

        friend bool operator==(const Message &, const Message &) = default;
    };
    // One message shown as a line of text: about the body, or about a field
    // of a menu node.
    struct Note
    {
        QString text;
        bool isWarning = false;

        friend bool operator==(const Note &, const Note &) = default;
    };

    // Errors and notes per field name ("" for the entry as a whole), each
    // with its place inside the field in front.
    std::map<QString, QStringList> issues;
    std::map<QString, QStringList> warnings;
    std::vector<Message> messages;
    // "Zeile n: …", ordered by line.
    std::vector<Note> bodyMessages;

    friend bool operator==(const ValidationReport &, const ValidationReport &) = default;
};

} // namespace Ravelsund
