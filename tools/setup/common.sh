# Shared by the set-up scripts (sourced, not run).

setup_script="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/setup.sh"
# The status of a step run as the checkout's owner that needs root for something (fresh package
# lists): the set-up's root step does it, then runs the step again.
needs_root_step=75

# Runs a command as root: directly when we are root, otherwise through sudo. apt must never ask
# questions, and sudo resets the environment, so the setting goes in through env. Where sudo
# cannot ask for a password (no terminal: a script, ssh without a tty), say what to do instead
# of letting it fail with its own message.
as_root() {
  if [ -n "${QARN_SETUP_OWNER_STEP:-}" ]; then
    # A step the set-up runs as the checkout's owner: its root step does this and runs it again.
    exit "$needs_root_step"
  fi
  if [ "$(id -u)" -eq 0 ]; then
    env DEBIAN_FRONTEND=noninteractive "$@"
    return
  fi
  if ! command -v sudo >/dev/null 2>&1; then
    echo "setup: installing needs root and there is no sudo: run '$setup_script' once as root, then run this command again" >&2
    exit 1
  fi
  if ! sudo -n true 2>/dev/null && ! { : </dev/tty; } 2>/dev/null; then
    echo "setup: installing needs root and sudo cannot ask for a password without a terminal: run 'sudo $setup_script' once in a terminal (or as root), then run this command again" >&2
    exit 1
  fi
  sudo env DEBIAN_FRONTEND=noninteractive "$@"
}

apt_update() {
  as_root apt-get -o DPkg::Lock::Timeout=600 update -qq
}

# Runs a command as the owner of folder DIR: when we are root and DIR is another user's, what the
# command writes there stays that user's (a later git clean or build as that user would meet files
# it may not remove), and apt downloads unprivileged. Otherwise it runs as we are.
as_owner_of() {
  local dir="$1" uid gid user home entry
  shift
  uid="$(stat -c %u "$dir")"
  if [ "$(id -u)" -ne 0 ] || [ "$uid" -eq 0 ]; then
    "$@"
    return
  fi
  gid="$(stat -c %g "$dir")"
  # An owner the machine has no account for gets no groups.
  local as=(--reuid="$uid" --regid="$gid" --clear-groups) env=(QARN_SETUP_OWNER_STEP=1)
  if entry="$(getent passwd "$uid")"; then
    IFS=: read -r user _ _ gid _ home _ <<<"$entry"
    as=(--reuid="$uid" --regid="$gid" --init-groups)
    env+=(HOME="$home" USER="$user" LOGNAME="$user")
  fi
  # Root's own temporary folder may be closed to the owner: the system's is not.
  if [ -n "${TMPDIR:-}" ] && ! setpriv "${as[@]}" test -w "$TMPDIR" -a -x "$TMPDIR"; then
    env+=(TMPDIR=/tmp)
  fi
  setpriv "${as[@]}" env "${env[@]}" "$@"
}
