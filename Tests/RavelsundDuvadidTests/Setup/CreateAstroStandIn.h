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
// STANDIN_SCAFFOLD (fail, missing, wait, waitfail: both; install: like
// create-astro 5 when its "npm install" fails, it says so, goes on with Git
// and ends well, without node_modules), STANDIN_SYNC (fail, skip),
// STANDIN_ADD (fail) and STANDIN_NPM (fail: npm cannot resolve the
// dependencies; real: the real npm runs) make them misbehave; "npm install" alone installs the
// fixture's packages,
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
        removeNode();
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
      fail|waitfail) for i in $(seq 1 "${STANDIN_LINES:-1}"); do echo "Zeile $i"; done
        echo " ▲ error Unable to download template blog"; exit 3 ;;
    esac
    echo " astro   Launch sequence initiated."
    mkdir "$slug" || exit 1
    (cd "$STANDIN_FIXTURE" && tar --exclude=./node_modules --exclude=./.astro -cf - .) | (cd "$slug" && tar -xf -)
    printf '# build output\ndist/\n\n# generated types\n  .astro/  \n\n# dependencies\nnode_modules/\n' > "$slug/.gitignore"
    if [ "$STANDIN_SCAFFOLD" = install ]; then
      # Its own install failed; it keeps npm's output to itself.
      echo " ▲ error Process exited with code 1"
      echo " ▲ error Dependencies failed to install, please run npm install to install them manually after setup."
    else
      mkdir "$slug/node_modules"
      for m in "$STANDIN_FIXTURE"/node_modules/* "$STANDIN_FIXTURE"/node_modules/.bin; do ln -s "$m" "$slug/node_modules/"; done
    fi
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
if [ "$STANDIN_NPM" = real ]; then
  real_path=$(printf '%s' "$PATH" | tr ':' '\n' | grep -vxF "$STANDIN_BIN" | paste -sd:)
  PATH=$real_path exec npm "$@"
fi
if [ "$STANDIN_NPM" = fail ]; then
  echo "npm error code ERESOLVE"
  echo "npm error ERESOLVE unable to resolve dependency tree"
  echo "npm error"
  echo "npm error While resolving: ravelsund-fixture-blog@0.0.1"
  echo "npm error A complete log of this run can be found in: $STANDIN_RECORD/npm-debug.log"
  exit 1
fi
if [ "$*" = install ] && [ "$STANDIN_SCAFFOLD" = install ] && [ ! -e node_modules ]; then
  mkdir node_modules
  for m in "$STANDIN_FIXTURE"/node_modules/* "$STANDIN_FIXTURE"/node_modules/.bin; do ln -s "$m" node_modules/; done
fi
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
    // The real Node, which tells the version check it is the 22.12 that
    // create-astro 5 asks for: the stand-in stands in for create-astro, and
    // everything else (npx, astro sync) runs on the machine's Node.
    void removeNode()
    {
        setNode(R"(real_path=$(printf '%s' "$PATH" | tr ':' '\n' | grep -vxF "$STANDIN_BIN" | paste -sd:)
[ "$*" = --version ] && { echo v22.12.0; exit 0; }
PATH=$real_path exec node "$@")");
    }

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
