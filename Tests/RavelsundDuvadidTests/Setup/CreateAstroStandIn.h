#pragma once

#include "Support/FixtureSites.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace Ravelsund::Testing {

// A local create-astro: "npx" and "npm" first on the product's search path
// (RAVELSUND_TEST_PATH). "npx -y create-astro@… NAME …" writes a copy of the
// blog fixture site (with its lockfile, without generated files) into NAME,
// gives it the template's .gitignore, links the fixture's installed
// packages and runs "git init". Other npx calls go to the real npx, so
// "astro sync" is the real one. Every call is recorded. The variables
// STANDIN_SCAFFOLD (fail, missing, wait, waitfail: both), STANDIN_SYNC (fail, skip),
// STANDIN_ADD (fail) and STANDIN_NPM (fail) make them misbehave,
// STANDIN_NOROUTES leaves out the blog's route pages, STANDIN_BLOGLINK makes
// the posts folder a link to that path; the
// folder extra() is copied over every new site. Git reads only config().
class CreateAstroStandIn
{
public:
    CreateAstroStandIn()
    {
        m_previous = qgetenv("RAVELSUND_TEST_PATH");
        qputenv("RAVELSUND_TEST_PATH", QFile::encodeName(m_bin.path()));
        qputenv("STANDIN_BIN", QFile::encodeName(m_bin.path()));
        qputenv("STANDIN_RECORD", QFile::encodeName(m_record.path()));
        qputenv("STANDIN_FIXTURE", QFile::encodeName(fixtureSitePath(QStringLiteral("blog"))));
        qputenv("STANDIN_EXTRA", QFile::encodeName(m_extra.path()));
        qputenv("GIT_CONFIG_GLOBAL", QFile::encodeName(config()));
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        for (const char *name : {"STANDIN_SCAFFOLD", "STANDIN_SYNC", "STANDIN_ADD", "STANDIN_NPM", "STANDIN_LINES",
                                 "STANDIN_NOROUTES", "STANDIN_BLOGLINK", "GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL",
                                 "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL", "EMAIL"})
            qunsetenv(name);
        setGitIdentity(true);
        write(QStringLiteral("npx"), R"(#!/bin/bash
echo "$*" >> "$STANDIN_RECORD/npx-calls"
real_path=$(printf '%s' "$PATH" | tr ':' '\n' | grep -vxF "$STANDIN_BIN" | paste -sd:)
case "$*" in
  "-y create-astro@"*)
    slug=$3
    case "$STANDIN_SCAFFOLD" in
      wait*) while [ ! -e "$STANDIN_RECORD/release" ]; do sleep 0.05; done ;;
    esac
    case "$STANDIN_SCAFFOLD" in
      missing) exit 127 ;;
      fail|waitfail) for i in $(seq 1 "${STANDIN_LINES:-1}"); do echo "Zeile $i"; done; exit 3 ;;
    esac
    mkdir "$slug" || exit 1
    (cd "$STANDIN_FIXTURE" && tar --exclude=./node_modules --exclude=./.astro -cf - .) | (cd "$slug" && tar -xf -)
    printf '# build output\ndist/\n\n# generated types\n  .astro/  \n\n# dependencies\nnode_modules/\n' > "$slug/.gitignore"
    mkdir "$slug/node_modules"
    for m in "$STANDIN_FIXTURE"/node_modules/* "$STANDIN_FIXTURE"/node_modules/.bin; do ln -s "$m" "$slug/node_modules/"; done
    cp -r "$STANDIN_EXTRA"/. "$slug/"
    [ -n "$STANDIN_NOROUTES" ] && rm -rf "$slug/src/pages/blog"
    [ -n "$STANDIN_BLOGLINK" ] && rm -rf "$slug/src/content/blog" && ln -s "$STANDIN_BLOGLINK" "$slug/src/content/blog"
    (cd "$slug" && git init -q)
    echo "Projekt angelegt: $slug" ;;
  "--no-install astro sync")
    case "$STANDIN_SYNC" in
      fail) echo "sync kaputt"; exit 2 ;;
      skip) exit 0 ;;
    esac
    PATH=$real_path exec npx "$@" ;;
  "--no-install astro add"*)
    [ "$STANDIN_ADD" = fail ] && { echo "astro add kaputt"; exit 1; }
    exit 0 ;;
  *) PATH=$real_path exec npx "$@" ;;
esac
)");
        write(QStringLiteral("npm"), R"(#!/bin/bash
echo "$*" >> "$STANDIN_RECORD/npm-calls"
[ "$STANDIN_NPM" = fail ] && { echo "npm ERR! kaputt"; exit 1; }
exit 0
)");
    }
    ~CreateAstroStandIn()
    {
        if (m_previous.isNull())
            qunsetenv("RAVELSUND_TEST_PATH");
        else
            qputenv("RAVELSUND_TEST_PATH", m_previous);
        qunsetenv("GIT_CONFIG_GLOBAL");
    }

    // A "node" first on the path with this script.
    void setNode(const QByteArray &script) { write(QStringLiteral("node"), "#!/bin/bash\n" + script + "\n"); }
    void removeNode() const { QFile::remove(m_bin.filePath(QStringLiteral("node"))); }

    // Git's only configuration: a user name and e-mail, or none (and no
    // guessing one from the machine).
    void setGitIdentity(bool present) const
    {
        QFile file(config());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(present ? "[user]\n\tname = Anna Test\n\temail = anna@example.org\n"
                           : "[user]\n\tuseConfigOnly = true\n");
    }

    QString config() const { return m_record.filePath(QStringLiteral("gitconfig")); }
    // Files every new site gets on top of the template, by site path.
    QString extra() const { return m_extra.path(); }
    QStringList calls(const QString &program) const
    {
        QFile file(m_record.filePath(program + QStringLiteral("-calls")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    void release() const { QFile(m_record.filePath(QStringLiteral("release"))).open(QIODevice::WriteOnly); }

private:
    void write(const QString &name, const QByteArray &text)
    {
        QFile file(m_bin.filePath(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }

    QTemporaryDir m_bin;
    QTemporaryDir m_record;
    QTemporaryDir m_extra;
    QByteArray m_previous;
};

} // namespace Ravelsund::Testing
