"""Reads an Internet message with Python's email package and prints what a mail
client would see of it as JSON: the header names in order, the decoded header
values, and every part with its decoded bytes."""
import base64
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as f:
    raw = f.read()
message = email.message_from_bytes(raw, policy=email.policy.default)


def part_info(part):
    payload = part.get_payload(decode=True) or b""
    return {
        "contentType": part.get_content_type(),
        "charset": part.get_content_charset(),
        "transfer": part.get("Content-Transfer-Encoding"),
        "filename": part.get_filename(),
        "name": part.get_param("name"),
        "disposition": part.get_content_disposition(),
        "payload": base64.b64encode(payload).decode("ascii"),
        "defects": [str(d) for d in part.defects],
    }


print(json.dumps({
    "headers": [[k, str(v)] for k, v in message.items()],
    "multipart": message.is_multipart(),
    "boundary": message.get_boundary(),
    "parts": [part_info(p) for p in message.iter_parts()] if message.is_multipart() else [],
    "defects": [str(d) for d in message.defects],
}))
