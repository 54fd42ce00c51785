#pragma once

#include <QString>
#include <exception>

namespace Ravelsund {

// Base of every error the library throws. The message is German and is what
// the user sees; description() may add technical detail.
class Error : public std::exception
{
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const { return m_message; }
    virtual QString description() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

protected:
    void setMessage(QString message)
    {
        m_message = std::move(message);
        m_utf8 = m_message.toUtf8();
    }

private:
    QString m_message;
    QByteArray m_utf8;
};

} // namespace Ravelsund
