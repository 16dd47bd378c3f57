'''udisks2 as the tests need it: the manager's ResolveDevice, and one
org.freedesktop.UDisks2.Block object for each device file named in the
"blocks" parameter, with the IdUUID and IdLabel given for it.

Parameters: {"blocks": {"/dev/sdb1": {"IdUUID": "1A2B-3C4D", "IdLabel": "Backup"}}}
'''

import dbus

BUS_NAME = 'org.freedesktop.UDisks2'
MAIN_OBJ = '/org/freedesktop/UDisks2/Manager'
MAIN_IFACE = 'org.freedesktop.UDisks2.Manager'
SYSTEM_BUS = True

BLOCK_IFACE = 'org.freedesktop.UDisks2.Block'


def load(mock, parameters):
    objects = {}
    blocks = parameters.get('blocks', {})
    for n, device in enumerate(sorted(blocks)):
        path = '/org/freedesktop/UDisks2/block_devices/mock%d' % n
        objects[device] = path
        mock.AddObject(path, BLOCK_IFACE, {
            'Device': dbus.ByteArray(device.encode() + b'\0'),
            'IdUUID': blocks[device].get('IdUUID', ''),
            'IdLabel': blocks[device].get('IdLabel', ''),
        }, [])
    mock.AddMethod(MAIN_IFACE, 'ResolveDevice', 'a{sv}a{sv}', 'ao',
                   'objects = %r\n'
                   'path = str(args[0].get("path", ""))\n'
                   'ret = [dbus.ObjectPath(objects[path])] if path in objects else []' % objects)
