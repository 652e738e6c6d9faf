<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>master</name>
    <message>
        <source>Default</source>
        <translation>Predeterminado</translation>
    </message>
</context>
<context>
    <name>ProfileAuthDialog</name>
    <message>
        <source>&lt;b&gt;Profile&lt;/b&gt;</source>
        <translation>&lt;b&gt;Perfil&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Password&lt;/b&gt;</source>
        <translation>&lt;b&gt;Contraseña&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Iniciar sesión</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Manage profiles...</source>
        <translation>Gestionar perfiles...</translation>
    </message>
</context>
<context>
    <name>ProfileEditDialog</name>
    <message>
        <source>&lt;b&gt;Profile name&lt;/b&gt;</source>
        <translation>&lt;b&gt;Nombre del perfil&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Password&lt;/b&gt;</source>
        <translation>&lt;b&gt;Contraseña&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Change password</source>
        <translation>Cambiar la contraseña</translation>
    </message>
    <message>
        <source>&lt;b&gt;Password&lt;/b&gt; &lt;small&gt;(optional)&lt;/small&gt;</source>
        <translation>&lt;b&gt;Contraseña&lt;/b&gt; &lt;small&gt;(opcional)&lt;/small&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;New password&lt;/b&gt; &lt;small&gt;(optional)&lt;/small&gt;</source>
        <translation>&lt;b&gt;Nueva contraseña&lt;/b&gt; &lt;small&gt;(opcional)&lt;/small&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Confirmation&lt;/b&gt;</source>
        <translation>&lt;b&gt;Confirmación&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Once you delete the profile, there is no going back. Please be certain.&lt;br/&gt;&lt;br/&gt;Are you sure you want to delete it?&lt;br/&gt;&lt;br/&gt;</source>
        <translation>Una vez eliminado el perfil, no hay vuelta atrás. Asegúrese.&lt;br/&gt;&lt;br/&gt;¿Seguro que desea eliminarlo?&lt;br/&gt;&lt;br/&gt;</translation>
    </message>
    <message>
        <source>Show/Hide server list</source>
        <translation>Mostrar/Ocultar los servidores</translation>
    </message>
    <message>
        <source>Add server...</source>
        <translation>Añadir un servidor...</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Todos</translation>
    </message>
    <message>
        <source>%1 - Create profile</source>
        <translation>%1 - Crear un perfil</translation>
    </message>
    <message>
        <source>%1 - Edit %2's profile</source>
        <translation>%1 - Editar el perfil de %2</translation>
    </message>
    <message>
        <source>%1 - Delete %2's profile</source>
        <translation>%1 - Eliminar el perfil de %2</translation>
    </message>
    <message>
        <source>You need to enter your password in order to view or edit the server list.</source>
        <translation>Introduzca su contraseña para ver o editar la lista de servidores.</translation>
    </message>
    <message>
        <source>Profile name can't be blank.</source>
        <translation>El nombre del perfil no puede estar vacío.</translation>
    </message>
    <message>
        <source>Profile name already taken.</source>
        <translation>Ese nombre de perfil ya existe.</translation>
    </message>
    <message>
        <source>Password does not match the confirmation.</source>
        <translation>La contraseña no coincide con la confirmación.</translation>
    </message>
    <message>
        <source>Bad password.</source>
        <translation>Contraseña incorrecta.</translation>
    </message>
    <message>
        <source>In master mode the profile's password is set again: check "Change password".</source>
        <translation>En modo maestro la contraseña del perfil se define de nuevo: marque «Cambiar la contraseña».</translation>
    </message>
</context>
<context>
    <name>PEDServerList</name>
    <message>
        <source>Name</source>
        <translation>Nombre</translation>
    </message>
    <message>
        <source>URL</source>
        <translation>URL</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Usuario</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Eliminar</translation>
    </message>
    <message>
        <source>&lt;Profile's name&gt;</source>
        <translation>&lt;Nombre del perfil&gt;</translation>
    </message>
    <message>
        <source>&lt;Profile's password&gt;</source>
        <translation>&lt;Contraseña del perfil&gt;</translation>
    </message>
</context>
<context>
    <name>ProfileManagerDialog</name>
    <message>
        <source>%1 stores information about your settings, servers, desks, and other user items in your user  profile.</source>
        <translation>%1 guarda sus ajustes, servidores, escritorios y otros elementos en su perfil de usuario.</translation>
    </message>
    <message>
        <source>Create profile...</source>
        <translation>Crear un perfil...</translation>
    </message>
    <message>
        <source>Edit profile...</source>
        <translation>Editar el perfil...</translation>
    </message>
    <message>
        <source>Delete profile...</source>
        <translation>Eliminar el perfil...</translation>
    </message>
    <message>
        <source>Lock</source>
        <translation>Bloquear</translation>
    </message>
    <message>
        <source>Unlock</source>
        <translation>Desbloquear</translation>
    </message>
    <message>
        <source>Create a master password</source>
        <translation>Crear una contraseña maestra</translation>
    </message>
    <message>
        <source>Unlock master mode</source>
        <translation>Desbloquear el modo maestro</translation>
    </message>
    <message>
        <source>Lock master mode</source>
        <translation>Bloquear el modo maestro</translation>
    </message>
    <message>
        <source>Change password</source>
        <translation>Cambiar la contraseña</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>%1 - Profile manager</source>
        <translation>%1 - Gestor de perfiles</translation>
    </message>
</context>
<context>
    <name>MasterDialog</name>
    <message>
        <source>The master mode is used to protect profiles against
non-authorized edits. When setting a master
password all existing profiles are erased.</source>
        <translation>El modo maestro protege los perfiles contra
las ediciones no autorizadas. Al crear una contraseña
maestra se borran todos los perfiles existentes.</translation>
    </message>
    <message>
        <source>&lt;b&gt;Password:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Contraseña:&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;New password:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Nueva contraseña:&lt;/b&gt;</translation>
    </message>
    <message>
        <source>&lt;b&gt;Confirmation:&lt;/b&gt;</source>
        <translation>&lt;b&gt;Confirmación:&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>Aceptar</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>Password can't be blank.</source>
        <translation>La contraseña no puede estar vacía.</translation>
    </message>
    <message>
        <source>Password doest not match the confirmation.</source>
        <translation>La contraseña no coincide con la confirmación.</translation>
    </message>
    <message>
        <source>Password is not valid.</source>
        <translation>Contraseña no válida.</translation>
    </message>
    <message>
        <source>The current password can't be blank.</source>
        <translation>La contraseña actual no puede estar vacía.</translation>
    </message>
    <message>
        <source>The current password is not valid.</source>
        <translation>La contraseña actual no es válida.</translation>
    </message>
    <message>
        <source>The new password can't be blank.</source>
        <translation>La nueva contraseña no puede estar vacía.</translation>
    </message>
</context>
</TS>
