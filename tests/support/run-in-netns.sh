#!/usr/bin/env bash
# Runs a command in a network namespace of its own: lo up, plus a veth pair whose both ends stay
# inside, one with 10.254.0.1/24 and the default route through the other. ICE (and Chromium) then
# find a non-loopback address, and no packet can leave. The namespace goes when the command ends.
# Needs root; exits 77, the tests' skip code, without it.
set -uo pipefail

# Listing a test binary's cases needs no network.
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done

if [ "$(id -u)" -ne 0 ]; then
  echo "run-in-netns: not root, skipping" >&2
  exit 77
fi

tag="$$$RANDOM"
ns="rtctest-$tag"
inner="rv${tag:0:10}a"
outer="rv${tag:0:10}b"

cleanup() { ip netns delete "$ns" 2>/dev/null || true; }
trap cleanup EXIT

ip netns add "$ns" || exit 1
# Without duplicate address detection the links' IPv6 addresses are usable at once: settling a
# moment later, they would look to Chromium like a network change, which aborts its requests.
ip netns exec "$ns" sysctl -qw net.ipv6.conf.default.accept_dad=0 net.ipv6.conf.all.accept_dad=0 &&
  ip -n "$ns" link set lo up &&
  ip -n "$ns" link add "$inner" type veth peer name "$outer" &&
  ip -n "$ns" addr add 10.254.0.1/24 dev "$inner" &&
  ip -n "$ns" link set "$inner" up &&
  ip -n "$ns" link set "$outer" up &&
  ip -n "$ns" route add default dev "$outer" || exit 1

ip netns exec "$ns" "$@"
